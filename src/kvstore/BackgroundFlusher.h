#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace qvst {

/// Writes files' cached pages to the disk on a thread of its own, so that a writer never waits for
/// the disk. A file is flushed through its path: the pages a mapping dirtied belong to the file, so
/// a flush of any handle of it covers them, and a file that went meanwhile is simply skipped.
/// A request for a file that is still waiting joins it. What is waiting is flushed before the
/// process ends normally; a killed process loses nothing by the wait, as the pages stay with the
/// system.
class BackgroundFlusher {
public:
    static BackgroundFlusher& instance();

    ~BackgroundFlusher();
    BackgroundFlusher(const BackgroundFlusher&) = delete;
    BackgroundFlusher& operator=(const BackgroundFlusher&) = delete;

    void request(const std::filesystem::path& path);
    /// Returns once every file requested before the call has been flushed.
    void waitUntilFlushed();

private:
    BackgroundFlusher();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::filesystem::path> m_waiting;
    bool m_flushing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}
