#include "audio/devices/AudioDeviceWatcher.h"

#include "audio/devices/WasapiDeviceNotifier.h"
#include "core/log/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr const char* Tag = "AudioDeviceWatcher";
constexpr qint64 kBlockedMs = 500;
constexpr qint64 kSlowMs = 10;
constexpr int kProbeThreads = 2;

/// Runs one blocking query and logs it when it was slow.
template <typename Query>
auto timed(const char* call, const char* site, Query query)
{
    QElapsedTimer clock;
    clock.start();
    auto result = query();
    const qint64 ms = clock.elapsed();
    if (ms >= kBlockedMs)
        writeLog(LogWarning, Tag, "%s blocked %lldms (site=%s)", call, ms, site);
    else if (ms >= kSlowMs)
        writeLog(LogInfo, Tag, "%s took %lldms (site=%s)", call, ms, site);
    return result;
}

/// Runs `apply` on the GUI thread, through the application object.
template <typename Apply>
void postToGui(Apply apply)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(apply), Qt::QueuedConnection);
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

}

QThreadPool& AudioDeviceWatcher::probePool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("AudioDeviceProbePool"));
        created->setMaxThreadCount(kProbeThreads);
        // A query still running while the application comes down would meet a half-destroyed
        // media layer; its answer would be dropped anyway.
        qAddPostRoutine([] { probePool().waitForDone(); });
        return created;
    }();
    return *pool;
}

namespace {

QPointer<AudioDeviceWatcher>& theWatcher()
{
    static QPointer<AudioDeviceWatcher> watcher;
    return watcher;
}

using WaitingForWatcher =
    std::vector<std::pair<QPointer<QObject>, std::function<void(AudioDeviceWatcher*)>>>;

WaitingForWatcher& waitingForWatcher()
{
    static WaitingForWatcher waiting;
    return waiting;
}

}

AudioDeviceWatcher* AudioDeviceWatcher::instance()
{
    QPointer<AudioDeviceWatcher>& watcher = theWatcher();
    if (watcher)
        return watcher;
    watcher = new AudioDeviceWatcher(QCoreApplication::instance());
    for (auto& [context, work] : std::exchange(waitingForWatcher(), {}))
        if (context)
            work(watcher);
    return watcher;
}

void AudioDeviceWatcher::whenMade(QObject* context, std::function<void(AudioDeviceWatcher*)> work)
{
    if (QPointer<AudioDeviceWatcher>& watcher = theWatcher())
        work(watcher);
    else
        waitingForWatcher().emplace_back(context, std::move(work));
}

void AudioDeviceWatcher::resetForTests()
{
    delete theWatcher().data();
}

AudioDeviceWatcher::AudioDeviceWatcher(QObject* parent, int debounceMs)
    : QObject(parent)
{
    QElapsedTimer clock;
    clock.start();
    m_mediaDevices = new QMediaDevices(this);
    if (const qint64 ms = clock.elapsed(); ms >= kSlowMs)
        writeLog(LogInfo, Tag, "QMediaDevices initialization took %lldms", ms);

    connect(m_mediaDevices, &QMediaDevices::audioOutputsChanged, this,
            &AudioDeviceWatcher::onAudioOutputsChanged);
    m_outputDebounce.setSingleShot(true);
    m_outputDebounce.setInterval(debounceMs);
    connect(&m_outputDebounce, &QTimer::timeout, this, &AudioDeviceWatcher::applyDeviceChange);

    connect(m_mediaDevices, &QMediaDevices::audioInputsChanged, this,
            &AudioDeviceWatcher::onAudioInputsChanged);
    m_inputDebounce.setSingleShot(true);
    m_inputDebounce.setInterval(debounceMs);
    connect(&m_inputDebounce, &QTimer::timeout, this, &AudioDeviceWatcher::applyInputDeviceChange);

    clock.restart();
    m_notifier = new WasapiDeviceNotifier(this);
    if (const qint64 ms = clock.elapsed(); ms >= kSlowMs)
        writeLog(LogInfo, Tag, "WasapiDeviceNotifier initialization took %lldms", ms);
    if (m_notifier->isRegistered()) {
        connect(m_notifier, &WasapiDeviceNotifier::defaultRenderDeviceChanged, this,
                &AudioDeviceWatcher::onNativeDefaultDeviceChanged);
        writeLog(LogInfo, Tag, "fast-switch enabled (IMMNotificationClient)");
    } else {
        writeLog(LogWarning, Tag, "IMMNotificationClient registration failed, Qt fallback only");
    }

    m_initialOutputPending = true;
    m_initialInputPending = true;
    applyDeviceChange();
    applyInputDeviceChange();
}

AudioDeviceWatcher::~AudioDeviceWatcher() = default;

bool AudioDeviceWatcher::hasUsableInputDevice() const
{
    if (m_defaultInput.isNull())
        return false;
    static const char* const loopbacks[] = {"stereo mix", "wave out", "loopback"};
    for (const char* name : loopbacks) {
        if (m_defaultInputDescription.contains(QLatin1String(name), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void AudioDeviceWatcher::onAudioOutputsChanged()
{
    if (m_outputProbeInFlight)
        m_outputRerunRequested = true;
    else
        m_outputDebounce.start();
}

void AudioDeviceWatcher::applyDeviceChange()
{
    if (m_nativeSwitchHandled) {
        m_nativeSwitchHandled = false;
        writeLog(LogInfo, Tag, "applyDeviceChange: skip probe (COM handled), refresh cache only");
        refreshDeviceCacheAsync();
        return;
    }
    if (m_outputProbeInFlight) {
        m_outputRerunRequested = true;
        return;
    }
    m_outputProbeInFlight = true;
    m_outputRerunRequested = false;
    probePool().start([watcher = QPointer<AudioDeviceWatcher>(this)] {
        OutputProbe probe;
        probe.device = timed("defaultAudioOutput()", "applyDeviceChange",
                             [] { return QMediaDevices::defaultAudioOutput(); });
        probe.id = probe.device.id();
        probe.description = probe.device.description();
        probe.outputs = timed("audioOutputs()", "applyDeviceChange_list",
                              [] { return QMediaDevices::audioOutputs(); });
        postToGui([watcher, probe] {
            if (watcher)
                watcher->applyOutputProbe(probe);
        });
    });
}

void AudioDeviceWatcher::applyOutputProbe(const OutputProbe& probe)
{
    if (m_outputRerunRequested) {
        // The devices changed while this probe ran: its answer may already be stale.
        m_outputProbeInFlight = false;
        m_outputRerunRequested = false;
        m_outputDebounce.start();
        return;
    }
    replaceOutputCache(probe.outputs);
    if (m_initialOutputPending) {
        m_initialOutputPending = false;
        m_defaultOutput = probe.device;
        m_defaultOutputId = probe.id;
        m_defaultOutputDescription = probe.description;
        QStringList names;
        for (const QAudioDevice& output : probe.outputs)
            names << output.description();
        writeLog(LogInfo, Tag, "initial output ready: default=%s (id=%s), outputs=%d [%s]",
                 utf8(probe.description).constData(), probe.id.constData(),
                 static_cast<int>(probe.outputs.size()),
                 utf8(names.join(QStringLiteral(", "))).constData());
        emit initialOutputReady();
    } else if (probe.id != m_defaultOutputId) {
        writeLog(LogInfo, Tag, "default output changed: [%s] -> [%s]",
                 utf8(m_defaultOutputDescription).constData(), utf8(probe.description).constData());
        m_defaultOutput = probe.device;
        m_defaultOutputId = probe.id;
        m_defaultOutputDescription = probe.description;
        emit defaultOutputChanged(m_defaultOutputId, m_defaultOutputDescription);
    }
    m_outputProbeInFlight = false;
    if (m_outputRerunRequested) {
        m_outputRerunRequested = false;
        m_outputDebounce.start();
    }
}

void AudioDeviceWatcher::replaceOutputCache(const QList<QAudioDevice>& outputs)
{
    m_outputs = outputs;
    m_outputCache.clear();
    for (const QAudioDevice& output : outputs)
        m_outputCache.insert(output.id(), output);
}

void AudioDeviceWatcher::refreshDeviceCacheAsync()
{
    probePool().start([watcher = QPointer<AudioDeviceWatcher>(this)] {
        const QList<QAudioDevice> outputs = timed("audioOutputs()", "refreshDeviceCacheAsync",
                                                  [] { return QMediaDevices::audioOutputs(); });
        postToGui([watcher, outputs] {
            if (!watcher)
                return;
            watcher->replaceOutputCache(outputs);
            writeLog(LogInfo, Tag, "device cache refreshed: %d outputs",
                     static_cast<int>(outputs.size()));
        });
    });
}

void AudioDeviceWatcher::onNativeDefaultDeviceChanged(const QString& endpointId)
{
    const QByteArray id = endpointId.toUtf8();
    if (!m_initialOutputPending) {
        if (id == m_defaultOutputId) {
            writeLog(LogInfo, Tag, "native callback: same device, skip (id=%s)", id.constData());
            return;
        }
        if (!m_outputCache.isEmpty() && m_outputCache.contains(id)) {
            const QAudioDevice device = m_outputCache.value(id);
            writeLog(LogInfo, Tag, "fast-switch: [%s] -> [%s] (cache hit)",
                     utf8(m_defaultOutputDescription).constData(),
                     utf8(device.description()).constData());
            m_defaultOutput = device;
            m_defaultOutputId = id;
            m_defaultOutputDescription = device.description();
            m_nativeSwitchHandled = true;
            if (m_outputProbeInFlight)
                m_outputRerunRequested = true;
            emit defaultOutputChanged(m_defaultOutputId, m_defaultOutputDescription);
            return;
        }
        writeLog(LogInfo, Tag, "native callback: cache miss (id=%s), fallback to probe",
                 id.constData());
        m_nativeSwitchHandled = false;
    }
    if (m_outputProbeInFlight)
        m_outputRerunRequested = true;
    else
        m_outputDebounce.start();
}

void AudioDeviceWatcher::onAudioInputsChanged()
{
    if (m_inputProbeInFlight)
        m_inputRerunRequested = true;
    else
        m_inputDebounce.start();
}

void AudioDeviceWatcher::applyInputDeviceChange()
{
    if (m_inputProbeInFlight) {
        m_inputRerunRequested = true;
        return;
    }
    m_inputProbeInFlight = true;
    m_inputRerunRequested = false;
    probePool().start([watcher = QPointer<AudioDeviceWatcher>(this)] {
        const QAudioDevice device = timed("defaultAudioInput()", "applyInputDeviceChange",
                                          [] { return QMediaDevices::defaultAudioInput(); });
        postToGui([watcher, device] {
            if (watcher)
                watcher->applyInputProbe(device);
        });
    });
}

void AudioDeviceWatcher::applyInputProbe(const QAudioDevice& device)
{
    if (m_inputRerunRequested) {
        m_inputProbeInFlight = false;
        m_inputRerunRequested = false;
        m_inputDebounce.start();
        return;
    }
    const QByteArray id = device.id();
    const QString description = device.description();
    if (m_initialInputPending) {
        m_initialInputPending = false;
        m_defaultInput = device;
        m_defaultInputId = id;
        m_defaultInputDescription = description;
        writeLog(LogInfo, Tag, "initial input probe done (silent): [%s]",
                 utf8(description).constData());
    } else if (id != m_defaultInputId) {
        writeLog(LogInfo, Tag, "default input changed: [%s] -> [%s]",
                 utf8(m_defaultInputDescription).constData(), utf8(description).constData());
        m_defaultInput = device;
        m_defaultInputId = id;
        m_defaultInputDescription = description;
        emit defaultInputChanged(m_defaultInputId, m_defaultInputDescription);
    }
    m_inputProbeInFlight = false;
    if (m_inputRerunRequested) {
        m_inputRerunRequested = false;
        m_inputDebounce.start();
    }
}
