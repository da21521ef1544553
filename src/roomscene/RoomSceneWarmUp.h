#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QFont;
class QuickCompiler;

namespace lumiaro::roomscene {

/// Readies, in small steps on the GUI thread's idle time and on workers, what the first room needs
/// once per process but no room owns: the image plug-ins, the OpenGL driver (its libraries loaded
/// on a worker), the fonts of pictures drawn off the screen, Qt Quick's libraries, its modules and
/// their types, and the room's components compiled into the QML disk cache. It builds no room, no
/// view model and no page, logs nothing of the room's and asks nothing of a server. GUI thread.
class RoomSceneWarmUp : public QObject {
    Q_OBJECT
public:
    /// Starts a warm-up, or returns the one under way. It deletes itself when done.
    static RoomSceneWarmUp* start();
    /// The warm-up under way, or null.
    static RoomSceneWarmUp* running();
    ~RoomSceneWarmUp() override;

signals:
    /// Every step has run; `longestStepMs` is the longest that one step held the GUI thread.
    void finished(double longestStepMs);

private:
    RoomSceneWarmUp();
    void runNextStep();
    void scheduleNextStep();
    void loadDriverLibraries();
    void loadGraphicsDriver();
    static void drawTextOffScreen(const QFont& font);
    void startEngine();
    void compileModule(const char* module);
    void compileScene();
    void releaseEngine();

    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    std::unique_ptr<QuickCompiler> m_engine;
    double m_longestStepMs = 0;
    /// Set while a step waits for another thread.
    bool m_waiting = false;
};

}
