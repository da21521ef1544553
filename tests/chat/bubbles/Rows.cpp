/*
 * Builds the chat messages, list rows and pictures that the bubble tests feed in. The message
 * builders fill in only the fields their kind needs and leave the rest at their defaults. A row
 * holds its message and its element id under two roles, and pictures can be encoded and handed to
 * the local server to be fetched by address.
 */
#include "Rows.h"

#include "support/server/LocalServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;

namespace test {

ChatMessage textMessage(ChatMessageSender sender, const QString& text, qint64 elementId)
{
    ChatMessage message;
    message.sender = sender;
    message.msgType = 1;
    message.elementMsgId = elementId;
    message.text.set_text(text.toStdString());
    return message;
}

// Starts from a text message, so msgType stays 1 and it is the voice fields that set the reply
// apart.
ChatMessage voiceReply(const QString& text, int durationMs, qint64 elementId)
{
    ChatMessage message = textMessage(ChatMessageSender::Bot, text, elementId);
    // The .invalid domain is reserved and never resolves, so nothing can be fetched from it by
    // accident.
    message.voice.set_tts_url("https://example.invalid/voice.mp3");
    message.voice.set_duration(durationMs);
    return message;
}

ChatMessage pictureMessage(ChatMessageSender sender, const QString& address, qint64 elementId)
{
    ChatMessage message;
    message.sender = sender;
    message.msgType = 3;
    message.elementMsgId = elementId;
    message.image.set_image_url(address.toStdString());
    return message;
}

// Both sizes are passed on unchecked. A default QSize is -1 by -1, not 0 by 0.
ChatMessage videoMessage(ChatMessageSender sender, QSize cover, QSize video,
                         const QString& coverAddress, qint64 elementId)
{
    ChatMessage message;
    message.sender = sender;
    message.msgType = 32;
    message.elementMsgId = elementId;
    message.video.set_cover_width(cover.width());
    message.video.set_cover_height(cover.height());
    message.video.set_width(video.width());
    message.video.set_height(video.height());
    message.video.set_cover_url(coverAddress.toStdString());
    return message;
}

ChatMessage notice(ChatMessageSender sender, const QString& text)
{
    return textMessage(sender, text);
}

void RowModel::append(const ChatMessage& message)
{
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(message), lumiaro::ChatMessageRole);
    item->setData(QVariant::fromValue<qint64>(message.elementMsgId), lumiaro::ElementMsgIdRole);
    appendRow(item);
}

ChatMessage RowModel::at(int row) const
{
    return lumiaro::chatMessageFromVariant(index(row, 0).data(lumiaro::ChatMessageRole));
}

// Rewrites the message role alone. The id role keeps the value from append(), so the new message
// should carry the same elementMsgId.
void RowModel::replace(int row, const ChatMessage& message)
{
    setData(index(row, 0), QVariant::fromValue(message), lumiaro::ChatMessageRole);
}

QString hostFile(LocalServer& server, const QString& name, const QByteArray& bytes)
{
    // The server reads the file when it is asked for, so it stays until the case's process ends,
    // and goes with it.
    static const QTemporaryDir hosted;
    // A fresh folder for each call lets two files share a name without one overwriting the other.
    const QString folder = hosted.filePath(QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile file(path);
    // A short write counts as a failure too, and the caller gets an empty address.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Closing flushes the bytes to disk before the server is told of the path.
    file.close();
    return server.control("host_file", {{"name", name}, {"source", path}})["url"].toString();
}

// PNG is lossless, so the decoded picture has the same pixels as the one passed in.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage plain(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}
