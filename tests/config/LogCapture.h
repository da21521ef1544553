#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

/// Collects what the program logs (its lines go to stderr) while it lives.
class LogCapture {
public:
    LogCapture()
    {
        std::fflush(stderr);
        char pattern[] = "/tmp/lumiaro-log-XXXXXX";
        m_fd = mkstemp(pattern);
        unlink(pattern);
        m_saved = dup(STDERR_FILENO);
        dup2(m_fd, STDERR_FILENO);
    }
    ~LogCapture()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        close(m_fd);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        std::fflush(stderr);
        std::string text;
        char buffer[4096];
        ssize_t got;
        off_t offset = 0;
        while ((got = pread(m_fd, buffer, sizeof buffer, offset)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
            offset += got;
        }
        return QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    }
    /// How many lines contain `part`.
    int count(const QString& part) const
    {
        int found = 0;
        for (const QString& line : lines())
            found += line.contains(part);
        return found;
    }

private:
    int m_fd = -1;
    int m_saved = -1;
};
