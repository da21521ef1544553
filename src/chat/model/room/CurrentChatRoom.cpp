#include "chat/model/room/CurrentChatRoom.h"

#include "chat/model/room/ChatRoomViewModel.h"

#include <utility>

namespace lumiaro {

CurrentChatRoom::CurrentChatRoom(QObject* parent)
    : QObject(parent)
{
}

CurrentChatRoom::~CurrentChatRoom()
{
    close();
}

ChatRoomViewModel* CurrentChatRoom::open(MainConnection* connection, buddy::BuddyPlayStatus& play,
                                         CallModeVolumeService& callVolume,
                                         GlobalVolumeService& globalVolume)
{
    m_leaving.removeIf([](const QPointer<ChatRoomViewModel>& room) { return room.isNull(); });
    if (ChatRoomViewModel* before = m_room.data()) {
        // The pages that borrowed it were let go with a deferred deletion; posted after theirs,
        // this one runs after them, so the room outlives every page that shows it.
        m_leaving.append(before);
        before->deleteLater();
    }
    m_room = new ChatRoomViewModel(connection, play, callVolume, globalVolume, this);
    return m_room;
}

ChatRoomViewModel* CurrentChatRoom::room() const
{
    return m_room.data();
}

void CurrentChatRoom::close()
{
    for (const QPointer<ChatRoomViewModel>& leaving : std::exchange(m_leaving, {}))
        delete leaving.data();
    delete m_room.data();
    m_room.clear();
}

}
