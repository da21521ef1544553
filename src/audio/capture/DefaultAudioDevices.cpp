#include "audio/capture/DefaultAudioDevices.h"

#include "core/log/Log.h"

#include <QElapsedTimer>
#include <QMediaDevices>

namespace {

constexpr qint64 kSlowQueryMs = 500;
constexpr qint64 kNotableQueryMs = 10;
constexpr const char* kTag = "AudioCapture";

DefaultAudioDevices* g_processDevices = nullptr;

template <typename Query>
QAudioDevice timed(const char* name, Query query)
{
    QElapsedTimer clock;
    clock.start();
    QAudioDevice device = query();
    const qint64 took = clock.elapsed();
    if (took >= kSlowQueryMs)
        writeLog(LogWarning, kTag, "%s() blocked %lldms (site=capture)", name, took);
    else if (took >= kNotableQueryMs)
        writeLog(LogInfo, kTag, "%s() took %lldms (site=capture)", name, took);
    return device;
}

}

DefaultAudioDevices* DefaultAudioDevices::process()
{
    if (g_processDevices)
        return g_processDevices;
    static SystemAudioDevices system;
    return &system;
}

void DefaultAudioDevices::setProcess(DefaultAudioDevices* devices)
{
    g_processDevices = devices;
}

QAudioDevice SystemAudioDevices::defaultInputDevice() const
{
    return timed("defaultAudioInput", [] { return QMediaDevices::defaultAudioInput(); });
}

QAudioDevice SystemAudioDevices::defaultOutputDevice() const
{
    return timed("defaultAudioOutput", [] { return QMediaDevices::defaultAudioOutput(); });
}
