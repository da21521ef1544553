/*
 * Writes lines to log files named by prefix and local time, plain or, when a public key is
 * configured, sealed through LogSealer. The constructor checks folders, prefix and key, writes the
 * small files that describe the logger and opens the first log. A write with content first
 * replaces the file if its size or day calls for it, then appends. When no file could be opened,
 * or a sealed record could not be stored whole, the sink is left without a file and the next write
 * tries a new one.
 */
#include "sdk/trovik/LogFileSink.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Trovik {
namespace {

constexpr char kLogSuffix[] = ".ledra";
constexpr int kMaxNameAttempts = 1000;

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// 5 March 2024 gives 20240305, so one comparison covers day, month and year.
int dayOf(const std::tm& local)
{
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Replaces `path` whole, so that a reader never sees half a file.
void replaceFile(const std::filesystem::path& path, const std::string& content)
{
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // can replace the target in one step.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        // The stream buffers, so an error such as a full disk may show up only at the flush. The
        // block then closes the file before it is renamed.
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary.string());
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        throw std::runtime_error("cannot write " + path.string() + ": " + error.message());
}

std::string configRecord(const TrovikLoggerConfig& config, const std::optional<PublicKey>& key)
{
    std::string record = "{\"prefix\":\"" + config.prefix
                         + "\",\"min_level\":" + std::to_string(int(config.minLevel))
                         + ",\"max_file_bytes\":" + std::to_string(config.maxFileBytes)
                         + ",\"encrypted\":" + (key ? "true" : "false");
    if (key)
        record += ",\"public_key_sha256\":\"" + toHex(publicKeyHash(*key)) + "\"";
    return record + "}\n";
}

bool validPrefix(const std::string& prefix)
{
    return !prefix.empty() && prefix.find_first_of("/\\") == std::string::npos && prefix != "."
           && prefix != "..";
}

}

// Prefix "app" on 5 March 2024 at 14:07:09 gives "app_20240305_140709".
std::string logFileStem(const std::string& prefix, const std::tm& local)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return prefix + "_" + stamp;
}

LogFileSink::LogFileSink(const TrovikLoggerConfig& config)
    : m_config(config)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (m_config.logDir.empty() || !fs::is_directory(m_config.logDir, error))
        throw std::invalid_argument("the log folder does not exist: " + m_config.logDir);
    if (m_config.configDir.empty() || !fs::is_directory(m_config.configDir, error))
        throw std::invalid_argument("the configuration folder does not exist: "
                                    + m_config.configDir);
    if (!validPrefix(m_config.prefix))
        throw std::invalid_argument("the file name prefix is not a plain name");
    // Without a key m_key stays empty, and that alone makes openNext and write leave the text
    // plain.
    if (!m_config.publicKey.empty()) {
        m_key = parsePublicKey(m_config.publicKey);
        if (!m_key)
            throw std::invalid_argument("the public key is not a P-256 point in hexadecimal");
        replaceFile(fs::path(m_config.logDir) / (m_config.prefix + "_pubkey_hash.txt"),
                    toHex(publicKeyHash(*m_key)) + "\n");
    }
    replaceFile(fs::path(m_config.configDir) / (m_config.prefix + "_logger.json"),
                configRecord(m_config, m_key));
    if (!openNext())
        throw std::runtime_error("cannot create a log file in " + m_config.logDir);
}

LogFileSink::~LogFileSink()
{
    close();
}

// The sealer goes with the file, because its key, header and counter belong to that one file. A
// second call does nothing more.
void LogFileSink::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    m_sealer.reset();
}

bool LogFileSink::openNext()
{
    close();
    // One reading of the clock serves both the name and m_fileDay, so they agree even at midnight.
    const std::tm local = localNow();
    const std::filesystem::path folder(m_config.logDir);
    const std::string stem = logFileStem(m_config.prefix, local);
    // Tries the stem, then stem_2 up to stem_1000, since files started within the same second
    // share a stem.
    for (int attempt = 1; attempt <= kMaxNameAttempts && !m_file; ++attempt) {
        const std::string name = attempt == 1 ? stem : stem + "_" + std::to_string(attempt);
        const std::string path = (folder / (name + kLogSuffix)).string();
        // "x": never two writers in one file, also across processes.
        m_file = std::fopen(path.c_str(), "wbx");
        if (m_file)
            m_path = path;
    }
    if (!m_file)
        return false;
    // Without a buffer each write goes straight to the system, so a crash of the program loses no
    // line already written.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_fileBytes = 0;
    m_fileDay = dayOf(local);
    if (m_key) {
        m_sealer = std::make_unique<LogSealer>(*m_key);
        const auto header = m_sealer->header();
        if (!writeAll(header.data(), header.size())) {
            // Records behind a missing header could never be opened: the next write starts over.
            const std::string failed = m_path;
            close();
            std::remove(failed.c_str());
            return false;
        }
    }
    return true;
}

bool LogFileSink::rotateIfDue(std::size_t incoming)
{
    // With a limit of 1000 and 900 bytes stored, 100 more still fit and 101 start a new file. A
    // file with no bytes yet does not count as full.
    const bool full = m_fileBytes > 0 && m_fileBytes + incoming > m_config.maxFileBytes;
    if (m_file && !full && dayOf(localNow()) == m_fileDay)
        return true;
    return openNext();
}

bool LogFileSink::writeAll(const void* data, std::size_t size)
{
    if (!m_file || std::fwrite(data, 1, size, m_file) != size)
        return false;
    m_fileBytes += size;
    return true;
}

bool LogFileSink::write(std::span<const char> lines)
{
    if (lines.empty())
        return true;
    // After a close the sealer is gone and this sum lacks the overhead, which does no harm: the
    // missing file makes rotateIfDue open a new one anyway. The sealer is looked at again below
    // because rotation may have replaced it.
    const std::size_t stored = m_sealer ? lines.size() + kRecordOverhead : lines.size();
    if (!rotateIfDue(stored))
        return false;
    if (!m_sealer)
        return writeAll(lines.data(), lines.size());
    m_sealed.clear();
    if (!m_sealer->seal(lines, m_sealed))
        return false;
    if (writeAll(m_sealed.data(), m_sealed.size()))
        return true;
    // The record's number is spent and part of it may be in the file: a record after it could
    // never be opened, so the next write begins a new file. This one is read up to here.
    close();
    return false;
}

}
