/*
 * Reads the process list at the first call of processes() and answers later calls of the same
 * object from it, through the function its factory chose.
 */
#include "game/detect/ProcessSnapshot.h"

#include "game/detect/StartProcessList.h"

#include <utility>

namespace lumiaro::game {
namespace {

std::function<void()>& readStepForTesting()
{
    static std::function<void()> step;
    return step;
}

}

ProcessSnapshot ProcessSnapshot::ofSystem()
{
    return ProcessSnapshot(&platform::processes::list);
}

ProcessSnapshot ProcessSnapshot::throughStartReading()
{
    return ProcessSnapshot(&startprocesses::runningProcesses);
}

const ProcessSnapshot::Reading& ProcessSnapshot::processes()
{
    // A failed read is held too, so a snapshot does not retry it.
    if (!m_reading) {
        if (const std::function<void()>& step = readStepForTesting())
            step();
        m_reading = m_read();
    }
    return *m_reading;
}

void ProcessSnapshot::setReadStepForTesting(std::function<void()> step)
{
    readStepForTesting() = std::move(step);
}

}
