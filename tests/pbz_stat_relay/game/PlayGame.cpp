// Plays the game for the tests: a scripting host that runs the mod's scripts on its script thread,
// ticks them, and runs each line that arrives on standard input as a Lua chunk. After each chunk it
// prints "--end--", so that a test can read the chunk's output.
//
//   pbz_game --modules FOLDER [--mod SCRIPTS] [--tick-ms N]

#include "pbz_stat_relay/host/ScriptHost.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Options {
    std::filesystem::path modules;
    std::filesystem::path mod;
    std::chrono::milliseconds tick{50};
};

/// Lines of standard input, handed from a reader thread to the script thread.
class CommandQueue {
public:
    void push(std::string line)
    {
        {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(line));
        }
        m_ready.notify_one();
    }
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_ready.notify_one();
    }
    /// Waits at most `timeout`; empty when nothing came. `finished` is set once input has ended.
    std::optional<std::string> pop(std::chrono::milliseconds timeout, bool& finished)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, timeout, [&] { return !m_lines.empty() || m_finished; });
        finished = m_finished && m_lines.empty();
        if (m_lines.empty())
            return std::nullopt;
        std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        return line;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::string> m_lines;
    bool m_finished = false;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--modules")
            options.modules = argv[i + 1];
        else if (name == "--mod")
            options.mod = argv[i + 1];
        else if (name == "--tick-ms")
            options.tick = std::chrono::milliseconds(std::stoi(argv[i + 1]));
        else
            return std::nullopt;
    }
    if (options.modules.empty())
        return std::nullopt;
    return options;
}

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void report(const std::optional<std::string>& error)
{
    if (error)
        std::printf("error: %s\n", error->c_str());
}

}

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: pbz_game --modules FOLDER [--mod SCRIPTS] [--tick-ms N]\n");
        return 2;
    }

    lumiaro::scripthost::ScriptHost host;
    host.addSearchFolders(options->mod.empty() ? options->modules : options->mod, options->modules);
    if (!options->mod.empty()) {
        if (auto error = host.runFile(options->mod / "main.lua")) {
            std::fprintf(stderr, "main.lua failed: %s\n", error->c_str());
            return 1;
        }
    }

    CommandQueue commands;
    std::thread reader([&] {
        for (std::string line; std::getline(std::cin, line);)
            commands.push(std::move(line));
        commands.finish();
    });
    reader.detach();

    auto nextTick = nowMs();
    for (bool finished = false; !finished;) {
        const auto wait = std::chrono::milliseconds(std::max<std::int64_t>(0, nextTick - nowMs()));
        if (auto chunk = commands.pop(wait, finished)) {
            report(host.run(*chunk, "command"));
            std::printf("--end--\n");
            std::fflush(stdout);
        }
        if (nowMs() >= nextTick) {
            report(host.callIfDefined("PBZGameDataCollectorTick", nowMs()));
            std::fflush(stdout);
            nextTick = nowMs() + options->tick.count();
        }
    }
    return 0;
}
