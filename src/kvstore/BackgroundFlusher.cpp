#include "kvstore/BackgroundFlusher.h"

#include "kvstore/CoreLog.h"
#include "platform/StoreFile.h"

#include <algorithm>

namespace qvst {

namespace sf = platform::storefile;

namespace {

void flush(const std::filesystem::path& path)
{
    const sf::Handle handle = sf::open(path, true);
    if (handle == sf::InvalidHandle)
        return;
    if (!sf::flushFile(handle))
        QVLogError("fail to fsync [%s]:%d", path.string().c_str(), sf::lastError());
    sf::close(handle);
}

}

BackgroundFlusher& BackgroundFlusher::instance()
{
    static BackgroundFlusher flusher;
    return flusher;
}

BackgroundFlusher::BackgroundFlusher()
    : m_thread([this] { run(); })
{
}

BackgroundFlusher::~BackgroundFlusher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void BackgroundFlusher::request(const std::filesystem::path& path)
{
    {
        std::lock_guard lock(m_mutex);
        // A waiting flush will see this request's pages too.
        if (std::find(m_waiting.begin(), m_waiting.end(), path) != m_waiting.end())
            return;
        m_waiting.push_back(path);
    }
    m_wake.notify_one();
}

void BackgroundFlusher::waitUntilFlushed()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_waiting.empty() && !m_flushing; });
}

// Runs until it is told to stop and nothing waits any more.
void BackgroundFlusher::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        const std::filesystem::path path = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_flushing = true;
        lock.unlock();
        flush(path);
        lock.lock();
        m_flushing = false;
        m_done.notify_all();
    }
}

}
