#include "audio/debug/WavUtils.h"

#include "core/log/Log.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* Tag = "WavUtils";
constexpr int kHeaderSize = 44;
constexpr std::uint32_t kFmtSize = 16;
constexpr std::uint16_t kPcmFormat = 1;

void put32(char* at, std::uint32_t value)
{
    qToLittleEndian(value, at);
}

void put16(char* at, std::uint16_t value)
{
    qToLittleEndian(value, at);
}

/// The same name in the same folder with ".wav" for its extension; a dot in a folder's name is
/// not an extension.
QString wavPathFor(const QString& source)
{
    const int slash =
        std::max(source.lastIndexOf(QLatin1Char('/')), source.lastIndexOf(QLatin1Char('\\')));
    const int dot = source.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? source.left(dot) : source;
    return stem + QStringLiteral(".wav");
}

bool copyInto(QFile& source, QFile& output)
{
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(buffer.data(), kChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (output.write(buffer.constData(), got) != got)
            return false;
    }
}

}

QByteArray wavHeader(std::uint32_t dataSize, std::uint32_t sampleRate, std::uint16_t numChannels,
                     std::uint16_t bitsPerSample)
{
    const auto blockAlign = static_cast<std::uint16_t>(numChannels * (bitsPerSample / 8));
    QByteArray header(kHeaderSize, '\0');
    char* at = header.data();
    memcpy(at, "RIFF", 4);
    put32(at + 4, dataSize + 36);
    memcpy(at + 8, "WAVE", 4);
    memcpy(at + 12, "fmt ", 4);
    put32(at + 16, kFmtSize);
    put16(at + 20, kPcmFormat);
    put16(at + 22, numChannels);
    put32(at + 24, sampleRate);
    put32(at + 28, sampleRate * blockAlign);
    put16(at + 32, blockAlign);
    put16(at + 34, bitsPerSample);
    memcpy(at + 36, "data", 4);
    put32(at + 40, dataSize);
    return header;
}

bool pcmToWav(const QByteArray& pcmPath, std::uint32_t sampleRate, std::uint16_t numChannels,
              std::uint16_t bitsPerSample)
{
    const QString sourcePath = QString::fromLocal8Bit(pcmPath);
    const QString outputPath = wavPathFor(sourcePath);
    const QByteArray outputName = outputPath.toLocal8Bit();
    // Opening the output would empty the source before it is read.
    if (outputPath.compare(sourcePath, Qt::CaseInsensitive) == 0) {
        writeLog(LogWarning, Tag, "输入文件已是 WAV，不做转换: %s", pcmPath.constData());
        return false;
    }

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        writeLog(LogWarning, Tag, "无法打开输入文件: %s", pcmPath.constData());
        return false;
    }
    const auto dataSize = static_cast<std::uint32_t>(source.size());
    source.close();

    const QByteArray header = wavHeader(dataSize, sampleRate, numChannels, bitsPerSample);
    {
        QFile output(outputPath);
        bool ok = output.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!ok)
            writeLog(LogWarning, Tag, "无法打开 WAV 输出文件: %s", outputName.constData());
        else if (!(ok = output.write(header) == header.size()))
            writeLog(LogWarning, Tag, "写入 WAV 头失败: %s", outputName.constData());
        if (!ok) {
            writeLog(LogWarning, Tag, "写入 WAV 头失败，转换终止: input=%s, output=%s",
                     pcmPath.constData(), outputName.constData());
            return false;
        }
    }

    QFile input(sourcePath);
    QFile output(outputPath);
    bool ok = input.open(QIODevice::ReadOnly) && output.open(QIODevice::Append);
    if (!ok)
        writeLog(LogWarning, Tag, "文件操作失败: source=%s, dest=%s", pcmPath.constData(),
                 outputName.constData());
    else if (!(ok = copyInto(input, output) && output.flush()))
        writeLog(LogWarning, Tag, "复制文件内容失败: source=%s, dest=%s", pcmPath.constData(),
                 outputName.constData());
    if (!ok) {
        writeLog(LogWarning, Tag, "复制 PCM 数据失败，转换终止: input=%s, output=%s",
                 pcmPath.constData(), outputName.constData());
        return false;
    }
    return true;
}
