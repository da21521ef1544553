/*
 * Answers sending's questions from a room held through a guarded pointer, which each method tests
 * before use, so a call made after the room is destroyed gives false, an empty list or no action.
 */
#include "chat/mainpage/RoomSendTarget.h"

#include "chat/model/room/ChatRoomViewModel.h"
#include "net/NyoWebSocketClient.h"

namespace lumiaro::chatpage {

RoomSendTarget::RoomSendTarget(ChatRoomViewModel* room)
    : m_room(room)
{
}

bool RoomSendTarget::isConnected() const
{
    NyoWebSocketClient* socket = m_room ? m_room->mainWsClient() : nullptr;
    return socket && socket->isConnected();
}

QStringList RoomSendTarget::pendingImageUrls() const
{
    QStringList urls;
    if (!m_room)
        return urls;
    for (const PendingImage& image : m_room->pendingImages())
        urls.append(image.url);
    return urls;
}

void RoomSendTarget::sendMessage(const QList<ChatMessage>& elements, bool connected)
{
    if (m_room)
        m_room->sendMessage(elements, connected);
}

void RoomSendTarget::clearPendingImages()
{
    if (m_room)
        m_room->clearPendingImages();
}

void RoomSendTarget::followConnection(QObject* context, std::function<void()> changed) const
{
    NyoWebSocketClient* socket = m_room ? m_room->mainWsClient() : nullptr;
    // A room without a socket at this moment leaves nothing connected, and this call does not pick
    // up a socket that appears later.
    if (!socket)
        return;
    // This connection takes a copy of `changed`, so the move on the next line cannot empty it.
    QObject::connect(socket, &NyoWebSocketClient::connected, context, changed);
    QObject::connect(socket, &NyoWebSocketClient::disconnected, context, std::move(changed));
}

}
