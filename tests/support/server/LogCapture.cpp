/*
 * Starts a fresh set of log files and later reads them back as one string. The logger is reset
 * before its folder is deleted, and flushed before the files are read.
 */
#include "support/server/LogCapture.h"

#include "core/log/LogSetup.h"
#include "sdk/trovik/TrovikLogger.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace test {

void startLogging()
{
    // The lines of an earlier case in this process are not this one's.
    Trovik::TrovikLoggerProxy::defaultProxy().reset();
    std::error_code ignored;
    std::filesystem::remove_all(appDataPath(kLogSubdir), ignored);
    initTrovikLogger();
}

std::string logText()
{
    Trovik::TrovikLoggerProxy::defaultProxy().flushLog(true);
    std::ostringstream text;
    const std::filesystem::path folder = appDataPath(kLogSubdir);
    if (!std::filesystem::is_directory(folder))
        return {};
    // The order of a directory listing is unspecified, so lines from different files may not come
    // out in time order.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".ledra")
            text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    }
    return text.str();
}

}
