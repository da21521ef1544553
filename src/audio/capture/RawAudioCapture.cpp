#include "audio/capture/RawAudioCapture.h"

#include "audio/capture/DefaultAudioDevices.h"
#include "audio/capture/MicrophoneDump.h"
#include "audio/capture/VoiceLevel.h"
#include "audio/capture/WasapiCommCapture.h"
#include "audio/capture/WebRtcApmCapture.h"
#include "core/log/Log.h"
#include "download/remote/TidewireConfig.h"

#include <QMediaDevices>
#include <QStringList>

namespace {

constexpr const char* kTag = "AudioCapture";
constexpr const char* kForceVariable = "LUMIARO_WEBRTC_APM";

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

QString orPlaceholder(const QString& text, const char* placeholder)
{
    return text.isEmpty() ? QString::fromUtf8(placeholder) : text;
}

QString forceValue()
{
    return qEnvironmentVariable(kForceVariable).trimmed();
}

int bitsPerSample(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return 8;
    case QAudioFormat::Int16:
        return 16;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return 32;
    default:
        return 0;
    }
}

}

bool isWebRtcApmForced()
{
    const QString value = forceValue();
    return !value.isEmpty() && value != u"0" && value.compare(u"false", Qt::CaseInsensitive) != 0;
}

RawAudioCapture::RawAudioCapture(QObject* parent, DefaultAudioDevices* devices)
    : QObject(parent)
    , m_devices(devices ? devices : DefaultAudioDevices::process())
{
    m_format.setSampleRate(16000);
    m_format.setChannelCount(1);
    m_format.setSampleFormat(QAudioFormat::Int16);
    connect(m_devices, &DefaultAudioDevices::defaultOutputChanged, this,
            [this] { checkOutputDevice("defaultOutputChanged"); });
    connect(m_devices, &DefaultAudioDevices::initialOutputReady, this,
            [this] { checkOutputDevice("initialOutputReady"); });
}

RawAudioCapture::~RawAudioCapture()
{
    m_capturing = false;
    if (m_comm)
        m_comm->stop();
    if (m_apm)
        m_apm->stop();
}

void RawAudioCapture::onDefaultOutputChanged(const QByteArray&, const QString&)
{
    checkOutputDevice("defaultOutputChanged");
}

void RawAudioCapture::onInitialOutputReady()
{
    checkOutputDevice("initialOutputReady");
}

bool RawAudioCapture::isWebRtcApmActive() const
{
    return m_apm && m_apm->isActive();
}

bool RawAudioCapture::startCapture()
{
    if (m_devices->defaultInputDevice().isNull()) {
        writeLog(LogWarning, kTag, "未找到可用音频输入设备，请插入耳机或麦克风后重试");
        emit captureError(QStringLiteral("未检测到麦克风设备，请插入耳机或麦克风后重试"));
        return false;
    }
    logAudioInputs();
    m_vad.reset();
    if (!openCommunicationsCapture()) {
        m_capturing = false;
        return false;
    }
    m_capturing = true;
    selectEchoCancellation("startCapture", false);
    if (const auto& dump = MicrophoneDump::installed(); dump.start) {
        dump.start(
            remoteConfigJson("voice-call").value(QLatin1String("saveRawAudio")).toBool(false),
            QStringLiteral("原始 PCM"), QStringLiteral("raw_"));
    }
    return true;
}

void RawAudioCapture::logAudioInputs()
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    QStringList names;
    for (const QAudioDevice& input : inputs) {
        const QAudioFormat preferred = input.preferredFormat();
        writeLog(LogInfo, kTag, "设备 preferred format: %d Hz, %d ch, sampleFormat=%d",
                 preferred.sampleRate(), preferred.channelCount(),
                 static_cast<int>(preferred.sampleFormat()));
        names << input.description();
    }
    writeLog(LogInfo, kTag, "当前输入设备数量=%d, 列表=[%s]", static_cast<int>(inputs.size()),
             utf8(names.join(QStringLiteral(", "))).constData());
}

bool RawAudioCapture::openCommunicationsCapture()
{
    if (!m_comm) {
        m_comm = new WasapiCommCapture(this);
        connect(m_comm, &WasapiCommCapture::dataReady, this, &RawAudioCapture::onSystemCaptureData);
        connect(m_comm, &WasapiCommCapture::failed, this, &RawAudioCapture::onSystemCaptureFailed);
    }
    const QAudioDevice input = m_devices->defaultInputDevice();
    const QAudioDevice output = m_devices->defaultOutputDevice();
    const QString inputId = QString::fromUtf8(input.id());
    const QString outputId = output.isNull() ? QString() : QString::fromUtf8(output.id());
    if (!m_comm->start(inputId, outputId)) {
        const QString error = m_comm->lastError();
        writeLog(LogWarning, kTag, "Communications 采集启动失败：%s（设备=%s）",
                 utf8(error).constData(), utf8(input.description()).constData());
        emit captureError(error.isEmpty() ? QStringLiteral("麦克风打开失败，请检查录音设备")
                                          : error);
        return false;
    }
    const AecEndpointStatus status = m_comm->aecStatus();
    const bool consistent =
        !outputId.isEmpty() && outputId.compare(status.referenceId, Qt::CaseInsensitive) == 0;
    writeLog(
        LogInfo, kTag,
        "麦克风已成功打开（Communications），音频输入设备：%s（id=%s），实际播放端点：%s（id=%s），"
        "绑定参考端点：%s（id=%s），实际播放与绑定参考端点一致=%d，采集与参考同设备=%d，系统 AEC "
        "可用=%d",
        utf8(input.description()).constData(), utf8(inputId).constData(),
        utf8(output.description()).constData(), utf8(orPlaceholder(outputId, "(空)")).constData(),
        utf8(status.referenceName).constData(),
        utf8(orPlaceholder(status.referenceId, "(系统默认)")).constData(), consistent,
        status.sameDevice, status.usable());
    return true;
}

void RawAudioCapture::selectEchoCancellation(const char* reason, bool outputChanged)
{
    if (!m_capturing || !m_comm)
        return;
    const AecEndpointStatus status = m_comm->aecStatus();
    const bool forced = isWebRtcApmForced();
    const bool needed = forced || !status.usable();
    const bool active = isWebRtcApmActive();
    if (needed && !active) {
        if (!m_apm)
            m_apm = new WebRtcApmCapture(m_format, this);
        if (m_apm->start()) {
            if (status.usable() && forced)
                writeLog(
                    LogInfo, kTag,
                    "环境变量 LUMIARO_WEBRTC_APM=%s 强制启用 WebRTC APM[%s]，与系统 AEC 双重消回声",
                    utf8(forceValue()).constData(), reason);
            else
                writeLog(LogInfo, kTag,
                         "系统 AEC 不可用[%s]：%s。同一路 Communications 上启用 WebRTC APM", reason,
                         utf8(status.unavailableReason()).constData());
        } else {
            const QString why = orPlaceholder(status.unavailableReason(), "(无)");
            if (status.aecEffectOn)
                writeLog(LogError, kTag,
                         "WebRTC APM 启动失败[%s]：%s（系统 AEC "
                         "effect=ON，不可用原因=%s）。Communications "
                         "采集继续，只由系统消回声",
                         reason, utf8(m_apm->errorText()).constData(), utf8(why).constData());
            else
                writeLog(LogError, kTag,
                         "WebRTC APM 启动失败[%s]：%s（系统 AEC "
                         "effect=OFF，不可用原因=%s）。Communications "
                         "采集继续，当前没有回声消除",
                         reason, utf8(m_apm->errorText()).constData(), utf8(why).constData());
        }
    } else if (needed && outputChanged) {
        writeLog(LogInfo, kTag, "输出设备变化[%s]，重新绑定 Loopback 参考端点", reason);
        m_apm->restartReference();
    } else if (!needed && active) {
        writeLog(LogInfo, kTag, "系统 AEC 已可用[%s]，停止 WebRTC APM，只由系统消回声", reason);
        m_apm->stop();
    } else if (!needed) {
        writeLog(LogInfo, kTag, "系统 AEC 可用[%s]，只由系统消回声，不启用 WebRTC APM", reason);
    }
}

void RawAudioCapture::checkOutputDevice(const char* reason)
{
    if (!m_capturing || !m_comm)
        return;
    const QAudioDevice output = m_devices->defaultOutputDevice();
    const QString outputId = output.isNull() ? QString() : QString::fromUtf8(output.id());
    AecEndpointStatus status = m_comm->aecStatus();
    const auto consistentWith = [&outputId](const AecEndpointStatus& s) {
        return !outputId.isEmpty() && outputId.compare(s.referenceId, Qt::CaseInsensitive) == 0;
    };
    writeLog(
        LogInfo, kTag,
        "输出设备变化检查[%s]：实际播放端点=%s（id=%s） vs 当前绑定参考端点=%s（id=%s），"
        "实际播放与绑定参考端点一致=%d",
        reason, utf8(output.description()).constData(),
        utf8(orPlaceholder(outputId, "(空)")).constData(), utf8(status.referenceName).constData(),
        utf8(orPlaceholder(status.referenceId, "(系统默认)")).constData(), consistentWith(status));
    if (consistentWith(status))
        return;
    const bool usable = m_comm->rebindAecReference(outputId);
    status = m_comm->aecStatus();
    writeLog(
        LogInfo, kTag,
        "系统 AEC 参考端点重新绑定完成[%s]：实际播放端点=%s（id=%s） vs 绑定参考端点=%s（id=%s），"
        "实际播放与绑定参考端点一致=%d，采集与参考同设备=%d，usable=%d",
        reason, utf8(output.description()).constData(),
        utf8(orPlaceholder(outputId, "(空)")).constData(), utf8(status.referenceName).constData(),
        utf8(orPlaceholder(status.referenceId, "(系统默认)")).constData(), consistentWith(status),
        status.sameDevice, usable);
    selectEchoCancellation(reason, true);
}

void RawAudioCapture::onSystemCaptureData(const QByteArray& data)
{
    if (!m_capturing || m_muted)
        return;
    QByteArray processed = data;
    if (isWebRtcApmActive())
        m_apm->processCapture(processed);
    const auto samples = samplesOf(processed.constData(), processed.size());
    const int vad = m_vad.process(samples.data(), static_cast<int>(samples.size()));
    if (vad == EnergyVad::Started)
        emit voiceActivityStarted();
    else if (vad == EnergyVad::Stopped)
        emit voiceActivityStopped();
    if (const auto& dump = MicrophoneDump::installed(); dump.append && !processed.isEmpty())
        dump.append(processed);
    if (!samples.empty()) {
        m_amplitude = smoothLevel(m_amplitude, levelOf(rmsOf(samples), kCallLevelFloor));
        emit amplitudeChanged(m_amplitude);
    }
    emit rawDataReceived(processed);
}

void RawAudioCapture::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    if (!muted) {
        m_muted = false;
        writeLog(LogInfo, kTag, "setMuted: muted=0");
        return;
    }
    if (m_capturing && m_comm)
        m_comm->deliverPending();
    m_muted = true;
    writeLog(LogInfo, kTag, "setMuted: muted=1（已发送闭麦前待处理帧）");
    m_amplitude = 0.0;
    emit amplitudeChanged(0.0);
}

void RawAudioCapture::stopCapture()
{
    writeLog(LogInfo, kTag, "stopCapture: 停止 Communications 采集 (capturing=%d, webRtcApm=%d)",
             m_capturing, isWebRtcApmActive());
    m_capturing = false;
    if (m_comm)
        m_comm->stop();
    if (m_apm)
        m_apm->stop();
    // The dump is the process's, shared with every capture: only a stop ends it.
    if (const auto& dump = MicrophoneDump::installed(); dump.finish)
        dump.finish(m_format.sampleRate(), m_format.channelCount(),
                    bitsPerSample(m_format.sampleFormat()));
}

void RawAudioCapture::onSystemCaptureFailed(const QString& reason)
{
    if (!m_capturing)
        return;
    writeLog(LogWarning, kTag, "Communications 采集中断：%s", utf8(reason).constData());
    emit captureError(QStringLiteral("麦克风采集已中断，请检查录音设备后重新开始通话"));
}
