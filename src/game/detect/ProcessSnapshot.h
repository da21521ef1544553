#pragma once

#include "platform/Processes.h"

#include <functional>
#include <optional>
#include <vector>

namespace lumiaro::game {

/// The system's processes as one scan over the known games sees them. A scan asks of each game
/// whether it runs; reading the whole process table for every game would hold the GUI thread for
/// longer the more games the user has, so the table is read at the first look that needs it and
/// every later look of the same scan answers from that reading. Hold one for one scan only: a game
/// that starts or ends after it was read is seen by the next scan.
class ProcessSnapshot {
public:
    /// Empty when the system's list could not be read, which is not the same as no process.
    using Reading = std::optional<std::vector<platform::processes::RunningProcess>>;

    /// Reads the system itself.
    static ProcessSnapshot ofSystem();
    /// Answers from the start's reading while it serves (`startprocesses`), else reads the system.
    static ProcessSnapshot throughStartReading();

    /// The processes, read now if this snapshot has not read them yet.
    const Reading& processes();

    /// Runs at each reading a snapshot takes, so that a test can count them.
    static void setReadStepForTesting(std::function<void()> step);

private:
    using Read = Reading (*)();
    explicit ProcessSnapshot(Read read)
        : m_read(read)
    {
    }

    Read m_read;
    std::optional<Reading> m_reading;
};

}
