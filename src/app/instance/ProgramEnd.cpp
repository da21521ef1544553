/*
 * Routes two causes of ending, a closed host window and a system stop request, into one quit. A
 * closed window first asks the registered callbacks whether something can bring it back; a stop
 * request asks nobody. The injected m_quit takes precedence, and without it quitProgram runs on
 * the window manager given to follow.
 */
#include "app/instance/ProgramEnd.h"

#include "core/log/Log.h"
#include "mainwindow/MainWindowManager.h"
#include "platform/desktop/StopRequests.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace lumiaro {
namespace {

constexpr char kTag[] = "ExitTrace";

}

void quitProgram(MainWindowManager& windows)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued so that the caller's stack unwinds first. The QPointer turns null if the manager is
    // destroyed before that turn, and the event loop is still told to quit.
    QTimer::singleShot(0, app, [windows = QPointer(&windows)] {
        if (windows)
            windows->closeMainWs();
        QCoreApplication::quit();
    });
}

ProgramEnd::ProgramEnd(QObject* parent, Quit quit)
    : QObject(parent)
    , m_quit(std::move(quit))
{
}

ProgramEnd::~ProgramEnd() = default;

void ProgramEnd::setCloseKeepsRunning(std::function<bool()> keepsRunning)
{
    m_closeKeepsRunning = std::move(keepsRunning);
}

void ProgramEnd::addCloseKeepsRunning(std::function<bool()> keepsRunning)
{
    // Must hold a callable: onHostWindowClosed calls these untested, while the one set above may
    // be empty.
    m_otherWaysBack.push_back(std::move(keepsRunning));
}

void ProgramEnd::follow(MainWindowManager& windows)
{
    m_windows = &windows;
    connect(&windows, &MainWindowManager::hostWindowClosed, this, &ProgramEnd::onHostWindowClosed,
            Qt::UniqueConnection);
    if (m_stops)
        return;
    m_stops = new platform::StopRequests(this);
    connect(m_stops, &platform::StopRequests::stopRequested, this, &ProgramEnd::onStopRequested);
    if (!m_stops->isWatching())
        writeLog(LogWarning, kTag, "stop requests cannot be followed; a signal ends the process");
}

void ProgramEnd::quit()
{
    // With neither m_quit nor a living manager, nothing happens.
    if (m_quit)
        m_quit();
    else if (m_windows)
        quitProgram(*m_windows);
}

void ProgramEnd::onHostWindowClosed()
{
    // False for an empty list, so with no callback registered at all a closed window quits.
    const bool otherWayBack = std::any_of(m_otherWaysBack.cbegin(), m_otherWaysBack.cend(),
                                          [](const auto& wayBack) { return wayBack(); });
    if (otherWayBack || (m_closeKeepsRunning && m_closeKeepsRunning())) {
        writeLog(LogInfo, kTag, "host window closed, the program keeps running");
        return;
    }
    writeLog(LogInfo, kTag, "host window closed with nothing to bring it back: quitting");
    quit();
}

void ProgramEnd::onStopRequested(const QString& name)
{
    writeLog(LogInfo, kTag, "%s received: quitting", qUtf8Printable(name));
    quit();
}

}
