#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace platform {
class StopRequests;
}

namespace lumiaro {

class MainWindowManager;

/// Ends the program through its normal shutdown: the host window and the room go and the main
/// socket closes, then the event loop ends and the application object is destroyed in its order.
/// Runs on the next turn of the event loop; `windows` is the navigator whose host window goes.
void quitProgram(MainWindowManager& windows);

/// The ways a user or the system ends the program from outside it: closing the host window, and
/// the system's requests to stop. Closing the window ends the program unless something can bring
/// the window back (`setCloseKeepsRunning`); until then a closed window would strand the user
/// with a process that nobody can reach. GUI thread.
class ProgramEnd : public QObject {
    Q_OBJECT

public:
    using Quit = std::function<void()>;

    /// `quit` ends the program; without one, `quitProgram` over the navigator followed.
    explicit ProgramEnd(QObject* parent, Quit quit = {});
    ~ProgramEnd() override;

    /// Asked at every close of the host window: true when the window can be brought back (by the
    /// tray icon), so that closing only hides it.
    void setCloseKeepsRunning(std::function<bool()> keepsRunning);
    /// Another way back besides that one (the float ball, while it shows); any one suffices.
    void addCloseKeepsRunning(std::function<bool()> keepsRunning);

    /// Follows the close of the host window of `windows`, which outlives this, and the system's
    /// stop requests from now on.
    void follow(MainWindowManager& windows);

private:
    void quit();
    void onHostWindowClosed();
    void onStopRequested(const QString& name);

    Quit m_quit;
    QPointer<MainWindowManager> m_windows;
    std::function<bool()> m_closeKeepsRunning;
    std::vector<std::function<bool()>> m_otherWaysBack;
    platform::StopRequests* m_stops = nullptr;
};

}
