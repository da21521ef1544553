#include "Pictures.h"

#include "support/server/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>

#include <stdexcept>

#include <zlib.h>

namespace test {

namespace {

constexpr quint32 kBombWidth = 11000;
constexpr quint32 kBombHeight = 10000;
constexpr int kRgbBytes = 3;

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    QByteArray body(type, 4);
    body += data;
    const auto be = [](quint32 value) {
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    png += be(static_cast<quint32>(data.size()));
    png += body;
    png += be(static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

QByteArray deflatedZeroRows(quint32 rowBytes, quint32 rows)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    const QByteArray row(rowBytes, '\0');
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (quint32 y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

}

QImage twoTone(QSize size, double redShare)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, int(size.width() * redShare), size.height()), Qt::red);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(std::string("cannot encode ") + format);
    return bytes;
}

QByteArray decompressionBomb()
{
    static const QByteArray bomb = [] {
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        QByteArray header(13, '\0');
        qToBigEndian(kBombWidth, header.data());
        qToBigEndian(kBombHeight, header.data() + 4);
        header[8] = 8; // bits per sample
        header[9] = 2; // truecolour
        appendChunk(png, "IHDR", header);
        appendChunk(png, "IDAT", deflatedZeroRows(1 + kBombWidth * kRgbBytes, kBombHeight));
        appendChunk(png, "IEND", {});
        return png;
    }();
    return bomb;
}

QByteArray garbage()
{
    return QByteArray("this is no picture, only words about one\n").repeated(40);
}

QByteArray blinkingGif()
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    for (const char* pixel : {"\x02\x02\x44\x01\x00", "\x02\x02\x4c\x01\x00"}) {
        gif.append("\x21\xf9\x04\x00\x02\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 18);
        gif.append(pixel, 5);
    }
    gif.append('\x3b');
    return gif;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QUrl hostPicture(LocalServer& server, const QString& name, const QByteArray& bytes)
{
    const QString source = writeFile(QDir(scratchFolder()).filePath(name), bytes);
    return QUrl(
        server.control("host_file", {{"name", name}, {"source", source}})["url"].toString());
}

QUrl missingPicture(LocalServer& server, const QString& name)
{
    QUrl url = hostPicture(server, "present.png", encoded(twoTone({4, 4}), "png"));
    url.setPath("/files/" + name);
    return url;
}

int requestsFor(LocalServer& server, const QString& name)
{
    return static_cast<int>(server.record("/files/" + name).size());
}

}
