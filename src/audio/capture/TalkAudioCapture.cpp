#include "audio/capture/TalkAudioCapture.h"

#include "audio/capture/DefaultAudioDevices.h"
#include "audio/capture/VoiceLevel.h"
#include "core/log/Log.h"

#include "platform/AudioCapture.h"

#include <QAudioFormat>

const char* const noMicrophoneText = "未检测到麦克风设备，请插入耳机或麦克风后重试";

namespace {
constexpr const char* kTag = "TalkAudioCapture";
/// The microphone audio that may wait for the GUI thread (5 s); the stream keeps more.
constexpr qsizetype kSourceBufferBytes = 160000;
constexpr qsizetype kMinimumTakeBytes = 6400;
}

TalkAudioCapture::TalkAudioCapture(QObject* parent, DefaultAudioDevices* devices)
    : QObject(parent)
    , m_devices(devices ? devices : DefaultAudioDevices::process())
{
}

TalkAudioCapture::~TalkAudioCapture()
{
    releaseSource();
}

bool TalkAudioCapture::startCapture()
{
    if (m_source) {
        writeLog(LogWarning, kTag, "startCapture: 上一次采集未收尾，先释放后重新开始");
        releaseSource();
    }
    m_take.clear();
    const QAudioDevice device = m_devices->defaultInputDevice();
    if (device.isNull()) {
        writeLog(LogWarning, kTag, "未找到可用音频输入设备，请插入耳机或麦克风后重试");
        emit captureError(QString::fromUtf8(noMicrophoneText));
        return false;
    }
    platform::AudioCapture::Request request;
    request.endpoint = device.id().toStdString();
    request.format = platform::kVoiceFormat;
    std::string reason;
    m_source = platform::AudioCapture::open(request, &reason);
    if (!m_source) {
        writeLog(LogWarning, kTag,
                 "QAudioSource::start() 返回 nullptr，麦克风打开失败！请检查：1) 系统麦克风权限 2) "
                 "默认录音设备是否可用 3) 音频设备是否正在切换");
        releaseSource();
        emit captureError(QStringLiteral("麦克风打开失败，请检查录音设备"));
        return false;
    }
    const platform::AudioFormat& actual = m_source->format();
    writeLog(LogInfo, kTag,
             "麦克风已成功打开，音频输入设备：%s（id=%s），开始采集 (实际格式: %d Hz, %d ch, "
             "sampleFormat=%d, bufferSize=%d)",
             device.description().toUtf8().constData(), device.id().constData(), actual.sampleRate,
             actual.channels, static_cast<int>(QAudioFormat::Int16),
             static_cast<int>(kSourceBufferBytes));
    m_source->setArrived([this] {
        if (!m_readQueued.exchange(true))
            QMetaObject::invokeMethod(this, &TalkAudioCapture::onAudioReady, Qt::QueuedConnection);
    });
    return true;
}

void TalkAudioCapture::onAudioReady()
{
    m_readQueued = false;
    if (!m_source)
        return;
    QByteArray chunk;
    platform::AudioCapture::Packet packet;
    while (m_source->takePacket(packet))
        chunk.append(reinterpret_cast<const char*>(packet.data.data()),
                     static_cast<qsizetype>(packet.data.size()));
    if (chunk.isEmpty())
        return;
    m_take.append(chunk);
    const auto samples = samplesOf(chunk.constData(), chunk.size());
    if (samples.empty())
        return;
    m_amplitude = smoothLevel(m_amplitude, levelOf(rmsOf(samples), kTalkLevelFloor));
    emit amplitudeChanged(m_amplitude);
}

void TalkAudioCapture::releaseSource()
{
    // Destroying the stream waits for a running notification, so none comes after it.
    m_source.reset();
}

bool TalkAudioCapture::isLongEnough(qsizetype bytes)
{
    return bytes >= kMinimumTakeBytes;
}

QByteArray TalkAudioCapture::stopCapture()
{
    if (!m_source) {
        writeLog(LogWarning, kTag, "stopCapture: 当前未在采集，忽略");
        return {};
    }
    // What the microphone gave before the release belongs to the take.
    platform::AudioCapture::Packet packet;
    while (m_source->takePacket(packet))
        m_take.append(reinterpret_cast<const char*>(packet.data.data()),
                      static_cast<qsizetype>(packet.data.size()));
    releaseSource();
    writeLog(LogInfo, kTag, "[AudioDebug] stopCapture: 缓冲 %d 字节",
             static_cast<int>(m_take.size()));
    QByteArray take = std::exchange(m_take, QByteArray());
    if (isLongEnough(take.size()))
        return take;
    writeLog(LogInfo, kTag, "stopCapture: 采集过短(%d 字节 < %d)，丢弃不入 ASR",
             static_cast<int>(take.size()), static_cast<int>(kMinimumTakeBytes));
    return {};
}
