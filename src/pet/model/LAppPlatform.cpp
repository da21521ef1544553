/*
 * Reads whole files into heap buffers, keeps the frame time and sends messages to Qt's log. The
 * clock state is shared by the whole process and has no lock: UpdateTime writes it once a frame,
 * and GetDeltaTime returns the same value until the next update.
 */
#include "pet/model/LAppPlatform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace lumiaro {

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double (*g_clock)() = steadySeconds;
double g_current = 0;
double g_last = 0;
float g_delta = 0;

constexpr double kPauseSeconds = 0.4;
constexpr float kLongestFrame = 0.1f;

}

unsigned char* LAppPlatform::LoadFileAsBytes(const std::string& path, unsigned* size)
{
    // Cleared first so that every failure below leaves a length of 0 beside the null result.
    if (size)
        *size = 0;
    const auto start = std::chrono::steady_clock::now();
    const QString name = QString::fromStdString(path);
    // The size of a missing file is 0 too, so the file is opened before the empty check; otherwise
    // a missing file would be logged as empty.
    const qint64 bytes = QFileInfo(name).size();
    if (bytes > kMaxFileBytes) {
        qWarning("[Live2DPerf] LoadFileAsBytes: file too large, size=%d, path='%s'",
                 int(std::min<qint64>(bytes, INT32_MAX)), path.c_str());
        return nullptr;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "file not found: " + name;
        return nullptr;
    }
    if (bytes == 0) {
        file.close();
        qDebug().noquote() << "file empty: " + name;
        return nullptr;
    }
    auto* buffer = new unsigned char[std::size_t(bytes)];
    const qint64 read = file.read(reinterpret_cast<char*>(buffer), bytes);
    file.close();
    if (read != bytes) {
        // A file that shrank while it was read is as unreadable as a missing one.
        delete[] buffer;
        qDebug().noquote() << "file not found: " + name;
        return nullptr;
    }
    if (size)
        *size = unsigned(bytes);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    qInfo("[Live2DPerf] LoadFileAsBytes: path='%s' size=%d elapsed_ms=%lld", path.c_str(),
          int(bytes), static_cast<long long>(elapsed.count()));
    return buffer;
}

void LAppPlatform::UpdateTime()
{
    const double now = g_clock();
    g_current = now;
    const double delta = now - g_last;
    g_last = now;
    // A negative or NaN step counts as a pause, so animation never runs backwards. A step of 0.016
    // s passes unchanged, 0.25 s is cut to 0.1 s, and 0.5 s gives 0. The first call measures from
    // 0, so a reading above 0.4 starts with a zero step.
    if (delta > kPauseSeconds || std::isnan(delta) || delta < 0)
        g_delta = 0;
    else
        g_delta = std::min(float(delta), kLongestFrame);
}

float LAppPlatform::GetDeltaTime()
{
    return g_delta;
}

void LAppPlatform::PrintLog(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    PrintMessage(buffer);
}

void LAppPlatform::PrintMessage(const char* message)
{
    qInfo("[Live2D] %s", message);
}

void LAppPlatform::SetClockForTesting(double (*clock)())
{
    g_clock = clock ? clock : steadySeconds;
}

}
