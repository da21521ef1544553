#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvtest {

/// The store's second process, started with pipes on its standard streams.
class Peer {
public:
    Peer(const std::filesystem::path& root, const std::string& id, const std::string& mode,
         const std::string& command);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    /// Sends one command line and waits for the one-line answer.
    std::string ask(const std::string& line);
    /// Everything the process writes to stdout until it closes it.
    std::string readAll();
    /// Everything written to stderr; call after the process has ended.
    std::string readErrors();
    void kill();
    /// The exit status as waitpid reports it.
    int wait();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_pending;
};

/// The folder of a fresh temporary root below the private folders of this test process.
std::filesystem::path freshRoot(const std::string& name);

}
