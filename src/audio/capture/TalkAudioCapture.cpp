#include "audio/capture/TalkAudioCapture.h"

#include "audio/capture/DefaultAudioDevices.h"
#include "audio/capture/VoiceLevel.h"
#include "core/log/Log.h"

#include <QAudioSource>

const char* const noMicrophoneText = "未检测到麦克风设备，请插入耳机或麦克风后重试";

namespace {
constexpr const char* kTag = "TalkAudioCapture";
constexpr qsizetype kSourceBufferBytes = 160000;
constexpr qsizetype kMinimumTakeBytes = 6400;
}

TalkAudioCapture::TalkAudioCapture(QObject* parent, DefaultAudioDevices* devices)
    : QObject(parent)
    , m_devices(devices ? devices : DefaultAudioDevices::process())
{
    m_format.setSampleRate(16000);
    m_format.setChannelCount(1);
    m_format.setSampleFormat(QAudioFormat::Int16);
}

TalkAudioCapture::~TalkAudioCapture() { releaseSource(); }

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
    m_source = new QAudioSource(device, m_format, this);
    m_source->setBufferSize(kSourceBufferBytes);
    m_input = m_source->start();
    if (!m_input) {
        writeLog(LogWarning, kTag,
                 "QAudioSource::start() 返回 nullptr，麦克风打开失败！请检查：1) 系统麦克风权限 2) "
                 "默认录音设备是否可用 3) 音频设备是否正在切换");
        releaseSource();
        emit captureError(QStringLiteral("麦克风打开失败，请检查录音设备"));
        return false;
    }
    const QAudioFormat actual = m_source->format();
    writeLog(LogInfo, kTag,
             "麦克风已成功打开，音频输入设备：%s（id=%s），开始采集 (实际格式: %d Hz, %d ch, "
             "sampleFormat=%d, bufferSize=%d)",
             device.description().toUtf8().constData(), device.id().constData(),
             actual.sampleRate(), actual.channelCount(), static_cast<int>(actual.sampleFormat()),
             static_cast<int>(m_source->bufferSize()));
    m_readyReadConnection =
        connect(m_input, &QIODevice::readyRead, this, &TalkAudioCapture::onAudioReady);
    return true;
}

void TalkAudioCapture::onAudioReady()
{
    if (!m_input)
        return;
    const QByteArray chunk = m_input->readAll();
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
    if (m_readyReadConnection)
        disconnect(m_readyReadConnection);
    m_readyReadConnection = {};
    m_input = nullptr;
    if (m_source) {
        m_source->stop();
        delete m_source;
        m_source = nullptr;
    }
}

QByteArray TalkAudioCapture::stopCapture()
{
    if (!m_source) {
        writeLog(LogWarning, kTag, "stopCapture: 当前未在采集，忽略");
        return {};
    }
    releaseSource();
    writeLog(LogInfo, kTag, "[AudioDebug] stopCapture: 缓冲 %d 字节", static_cast<int>(m_take.size()));
    QByteArray take = std::exchange(m_take, QByteArray());
    if (take.size() >= kMinimumTakeBytes)
        return take;
    writeLog(LogInfo, kTag, "stopCapture: 采集过短(%d 字节 < %d)，丢弃不入 ASR",
             static_cast<int>(take.size()), static_cast<int>(kMinimumTakeBytes));
    return {};
}
