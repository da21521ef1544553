#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace pharox {

/// The journal file: one JSON text per line, appended. Not thread-safe; the client serialises.
class EventJournal {
public:
    EventJournal(std::filesystem::path path, int maxEvents);
    ~EventJournal();
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    const std::filesystem::path& path() const { return m_path; }

    void append(const std::string& line);
    void flush();

private:
    void open();
    void rotate();

    const std::filesystem::path m_path;
    const int m_maxEvents;
    std::FILE* m_file = nullptr;
    int m_events = 0;
};

}
