#include "audio/debug/PcmFileWriter.h"

#include "audio/debug/WavUtils.h"
#include "core/log/Log.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>

namespace {

constexpr const char* Tag = "PcmFileWriter";

QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

}

PcmFileWriter::PcmFileWriter(QObject* parent)
    : QObject(parent)
{
}

PcmFileWriter::~PcmFileWriter()
{
    if (m_file)
        closeFile(16000, 1, 16);
}

void PcmFileWriter::openFile(const QString& filePath)
{
    if (m_file) {
        writeLog(LogWarning, Tag, "openFile: 检测到上一个 PCM 文件未关闭，先执行 close: %s",
                 local(m_file->fileName()).constData());
        closeFile(16000, 1, 16);
    }
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeLog(LogWarning, Tag, "无法打开PCM文件进行写入: %s %s", local(filePath).constData(),
                 local(file->errorString()).constData());
        return;
    }
    writeLog(LogInfo, Tag, "已创建PCM文件: %s", local(filePath).constData());
    m_file = file.release();
}

void PcmFileWriter::writeData(const QByteArray& data)
{
    if (!m_file)
        return;
    const qint64 written = m_file->write(data);
    if (written < data.size())
        writeLog(LogWarning, Tag, "写入PCM文件失败，期望写入 %lld 字节，实际写入 %lld 字节: %s",
                 static_cast<long long>(data.size()), static_cast<long long>(written),
                 local(m_file->errorString()).constData());
}

void PcmFileWriter::closeFile(uint32_t sampleRate, uint16_t numChannels, uint16_t bitsPerSample)
{
    if (!m_file) {
        writeLog(LogDebug, Tag, "closeFile: 无打开的 PCM 文件，忽略");
        return;
    }
    std::unique_ptr<QFile> file(std::exchange(m_file, nullptr));
    const QString name = file->fileName();
    if (file->isOpen()) {
        file->close();
        writeLog(LogInfo, Tag, "已关闭PCM文件: %s", local(name).constData());
    } else {
        writeLog(LogWarning, Tag, "PCM文件已关闭: %s", local(name).constData());
    }
    const qint64 size = QFileInfo(name).size();
    file.reset();

    if (size > 0) {
        if (pcmToWav(local(name), sampleRate, numChannels, bitsPerSample)) {
            writeLog(LogInfo, Tag, "已将PCM文件转换为WAV格式");
            if (!QFile::remove(name))
                writeLog(LogWarning, Tag, "删除原始PCM文件失败");
        } else {
            writeLog(LogWarning, Tag, "PCM文件转换为WAV格式失败");
        }
        return;
    }
    writeLog(LogWarning, Tag, "PCM文件为空(0字节)，跳过WAV转换并删除原文件: %s",
             local(name).constData());
    if (!QFile::remove(name))
        writeLog(LogWarning, Tag, "删除空PCM文件失败: %s", local(name).constData());
}
