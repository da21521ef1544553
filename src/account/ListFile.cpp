/*
 * Stores a list of messages as one binary file: a header with version and count, then each
 * record's length and bytes, all numbers being little-endian with 32 bits. The templates of the
 * class turn typed messages into records and back, so the code here deals only in bytes and
 * `MessageLite`. Loading runs from `readRecords` to `parseContent`, which hands the records to a
 * callback one at a time; saving builds the whole content in memory before it writes. A file that
 * is absent, too short or of another version reads as an empty list, with a log line as the only
 * sign.
 */
#include "account/ListFile.h"

#include "core/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <google/protobuf/message_lite.h>

#include <algorithm>

namespace {

// Any change to the layout needs a new number, or old files would be read by the wrong rules.
constexpr qint32 kVersion = 1;
constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kLengthSize = 4;

void appendInt32(QByteArray& content, quint32 value)
{
    char bytes[kLengthSize];
    qToLittleEndian(value, bytes);
    content.append(bytes, kLengthSize);
}

// Checks no bounds: the caller makes sure that 4 bytes follow `offset`. The offset need not be
// aligned, as records may have any length.
quint32 readUInt32(QByteArrayView content, qsizetype offset)
{
    return qFromLittleEndian<quint32>(content.data() + offset);
}

}

ListFile::ListFile(QString path, const char* logTag)
    : m_path(std::move(path))
    , m_logTag(logTag)
{
}

void ListFile::readRecords(const Reserver& reserve, const RecordParser& parse) const
{
    const QByteArray path = m_path.toUtf8();
    if (!QFile::exists(m_path)) {
        writeLog(LogInfo, m_logTag, "load: 缓存文件不存在: %s", path.constData());
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(LogError, m_logTag, "load: 打开文件失败: %s", path.constData());
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    parseContent(content, reserve, parse);
}

void ListFile::parseContent(QByteArrayView content, const Reserver& reserve,
                            const RecordParser& parse) const
{
    if (content.size() < kHeaderSize) {
        writeLog(LogWarning, m_logTag, "load: 文件格式无效，大小不足");
        return;
    }
    const auto version = qint32(readUInt32(content, 0));
    if (version != kVersion) {
        writeLog(LogWarning, m_logTag, "load: 文件版本不匹配，当前版本 %d，文件版本 %d", kVersion,
                 version);
        return;
    }
    // The count is the writer's word only: the file itself bounds what it can hold.
    const auto count = qint32(readUInt32(content, kLengthSize));
    // Each record takes at least the 4 bytes of its length, so a file of 28 bytes holds at most
    // (28 - 8) / 4 = 5. A count of 1000000 then reserves 5, and a negative one 0.
    const auto mostRecords = std::size_t((content.size() - kHeaderSize) / kLengthSize);
    reserve(std::min(std::size_t(std::max(count, 0)), mostRecords));

    int loaded = 0;
    qsizetype offset = kHeaderSize;
    // The bytes left end the loop, not the count, so a wrong count loses no records. One to three
    // stray bytes at the end are ignored.
    while (content.size() - offset >= kLengthSize) {
        const quint32 length = readUInt32(content, offset);
        offset += kLengthSize;
        const qsizetype left = content.size() - offset;
        // Compared without a sign, so a huge length cannot turn negative and pass. With 10 bytes
        // left, a length of 12 ends the reading, because nothing tells where another record would
        // begin.
        if (quint64(length) > quint64(left)) {
            writeLog(LogWarning, m_logTag, "load: 数据不完整，预期 %d 字节，实际 %d 字节",
                     int(length), int(left));
            break;
        }
        if (parse(content.sliced(offset, length)))
            ++loaded;
        else
            writeLog(LogWarning, m_logTag, "load: 反序列化消息失败");
        // Also passes over a record that failed to parse, since its length still leads to the next
        // one.
        offset += length;
    }
    writeLog(LogInfo, m_logTag, "load: 成功加载 %d 条数据", loaded);
}

bool ListFile::writeRecords(const std::vector<const google::protobuf::MessageLite*>& messages) const
{
    if (messages.empty()) {
        writeLog(LogWarning, m_logTag, "save: 列表为空");
        return false;
    }
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    // `QSaveFile` creates no folders, so the path has to exist before it opens.
    if (!QDir().mkpath(folder)) {
        writeLog(LogError, m_logTag, "save: 创建目录失败: %s", qUtf8Printable(folder));
        return false;
    }

    QByteArray content;
    appendInt32(content, quint32(kVersion));
    appendInt32(content, quint32(messages.size()));
    std::string bytes;
    for (const google::protobuf::MessageLite* message : messages) {
        bytes.clear();
        if (!message->SerializeToString(&bytes)) {
            writeLog(LogWarning, m_logTag, "save: 序列化单个消息失败");
            continue;
        }
        appendInt32(content, quint32(bytes.size()));
        content.append(bytes.data(), qsizetype(bytes.size()));
    }

    // A new file takes the old one's place only once it is whole, so a crash or a full disk
    // leaves the previous list readable.
    const QByteArray path = m_path.toUtf8();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        writeLog(LogError, m_logTag, "save: 打开文件失败: %s", path.constData());
        return false;
    }
    // `commit` puts the new file in place. After a short write it is not reached, and the
    // destructor of `QSaveFile` discards the temporary file.
    if (file.write(content) != content.size() || !file.commit()) {
        writeLog(LogError, m_logTag, "save: 写入文件失败: %s (%s)", path.constData(),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    writeLog(LogInfo, m_logTag, "save: 成功保存 %d 条数据到 %s", int(messages.size()),
             path.constData());
    return true;
}
