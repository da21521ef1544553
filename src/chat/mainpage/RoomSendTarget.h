#pragma once

#include "chat/mainpage/SendController.h"

#include <QPointer>

#include <functional>

class QObject;

namespace lumiaro {

class ChatRoomViewModel;

namespace chatpage {

/// The room's view model and the program's chat connection as sending sees them. Over a room
/// that is gone it is offline, has no pictures waiting and sends nothing.
class RoomSendTarget : public SendTarget {
public:
    explicit RoomSendTarget(ChatRoomViewModel* room);

    bool isConnected() const override;
    QStringList pendingImageUrls() const override;
    void sendMessage(const QList<ChatMessage>& elements, bool connected) override;
    void clearPendingImages() override;

    /// Calls `changed` whenever the chat connection goes up or down, while `context` lives.
    void followConnection(QObject* context, std::function<void()> changed) const;

private:
    QPointer<ChatRoomViewModel> m_room;
};

}
}
