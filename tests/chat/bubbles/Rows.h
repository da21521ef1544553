#pragma once

#include "chat/model/ChatMessage.h"

#include <QListView>
#include <QStandardItemModel>
#include <QString>

namespace test {

/// Chat messages of each kind, as the list model carries them.
lumiaro::ChatMessage textMessage(lumiaro::ChatMessageSender sender, const QString& text,
                                 qint64 elementId = 0);
lumiaro::ChatMessage voiceReply(const QString& text, int durationMs, qint64 elementId);
lumiaro::ChatMessage pictureMessage(lumiaro::ChatMessageSender sender, const QString& address,
                                    qint64 elementId = 0);
lumiaro::ChatMessage videoMessage(lumiaro::ChatMessageSender sender, QSize cover, QSize video,
                                  const QString& coverAddress = {}, qint64 elementId = 0);
lumiaro::ChatMessage notice(lumiaro::ChatMessageSender sender, const QString& text);

/// A list model of chat rows under the message role, as the chat page's model answers it.
class RowModel : public QStandardItemModel {
public:
    void append(const lumiaro::ChatMessage& message);
    lumiaro::ChatMessage at(int row) const;
    void replace(int row, const lumiaro::ChatMessage& message);
};

/// Serves `bytes` at "/files/NAME" of the local server and answers the address.
class LocalServer;
QString hostFile(LocalServer& server, const QString& name, const QByteArray& bytes);

/// `image` encoded as PNG.
QByteArray pngOf(const QImage& image);

/// A picture of one colour.
QImage plain(QSize size, QColor colour);

}
