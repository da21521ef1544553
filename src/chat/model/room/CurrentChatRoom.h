#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class MainConnection;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class CallModeVolumeService;
class ChatRoomViewModel;
class GlobalVolumeService;

/// The chat room of the character on show, kept apart from the pages that show it: the chat page
/// borrows it, and so do the other views of the same character. One room at a time; whoever
/// switches the character opens the next one, and closes it when the session or the program ends.
/// GUI thread.
class CurrentChatRoom : public QObject {
    Q_OBJECT
public:
    explicit CurrentChatRoom(QObject* parent = nullptr);
    ~CurrentChatRoom() override;

    /// A new room listening to `connection` (null works without one), reading the play session
    /// of `play`, the call's volume of `callVolume` and the voice's volume outside calls of
    /// `globalVolume`, which outlive it. The room before it goes
    /// on a later turn of the event loop, after the pages that borrowed it and were let go before
    /// this call.
    ChatRoomViewModel* open(MainConnection* connection, buddy::BuddyPlayStatus& play,
                            CallModeVolumeService& callVolume, GlobalVolumeService& globalVolume);
    /// The room open now; null before the first and after `close`.
    ChatRoomViewModel* room() const;
    /// Ends the room now, with any room still on its way out; nothing may borrow them any more.
    void close();

private:
    QPointer<ChatRoomViewModel> m_room;
    QList<QPointer<ChatRoomViewModel>> m_leaving;
};

}
