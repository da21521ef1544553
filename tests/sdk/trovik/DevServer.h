#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>

namespace trovik_tests {

/// The local server with fresh state, named in this process's services.json, which it wrote.
/// It ends with the object.
class DevServer {
public:
    DevServer();
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// The log uploads that the server accepted, oldest first.
    nlohmann::json uploads() const;
    /// Where the server keeps the files of the upload batch `batch`.
    std::filesystem::path uploadFolder(const std::string& batch) const;
    /// The services.json that the program reads.
    const std::filesystem::path& servicesFile() const { return m_services; }

private:
    std::filesystem::path m_state;
    std::filesystem::path m_services;
    int m_pid = -1;
    int m_input = -1;
};

}
