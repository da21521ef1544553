#include "sdk/pharox/EventJournal.h"

#include <fstream>
#include <system_error>

namespace pharox {
namespace {

int countLines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

/// The last line lacks its end, as a stop in the middle of a write leaves it.
bool endsWithinALine(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0)
        return false;
    in.seekg(-1, std::ios::end);
    char last = '\n';
    in.get(last);
    return last != '\n';
}

}

EventJournal::EventJournal(std::filesystem::path path, int maxEvents)
    : m_path(std::move(path))
    , m_maxEvents(maxEvents > 0 ? maxEvents : 1)
{
    m_events = countLines(m_path);
    open();
}

EventJournal::~EventJournal()
{
    if (m_file)
        std::fclose(m_file);
}

void EventJournal::open()
{
    const bool torn = endsWithinALine(m_path);
    m_file = std::fopen(m_path.c_str(), "ab");
    // The cut line stays as it is; the next event starts a line of its own.
    if (m_file && torn)
        std::fputc('\n', m_file);
}

// Keeps one older journal beside the current one.
void EventJournal::rotate()
{
    flush();
    if (m_file)
        std::fclose(m_file);
    std::filesystem::path older = m_path;
    older.replace_extension(".1.jsonl");
    std::error_code error;
    std::filesystem::rename(m_path, older, error);
    m_events = 0;
    open();
}

void EventJournal::append(const std::string& line)
{
    if (m_events >= m_maxEvents)
        rotate();
    if (!m_file)
        return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
    ++m_events;
}

void EventJournal::flush()
{
    if (m_file)
        std::fflush(m_file);
}

}
