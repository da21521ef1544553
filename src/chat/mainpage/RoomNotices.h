#pragma once

#include <QObject>

class QWidget;

namespace lumiaro {

class ChatRoomViewModel;

namespace chatpage {

class EnergyPrompts;

/// What the room tells the user over the chat page in passing: a message that did not go, a
/// voice reply that cannot play and the hint that the volume is low, each as a toast, and the
/// energy prompts with the fresh balance they ask for.
class RoomNotices : public QObject {
    Q_OBJECT

public:
    /// The notices lie over `page`, which owns them and is the context of their connections, so
    /// that the page's disconnection from `room` ends them too. `room` may go first.
    RoomNotices(QWidget* page, ChatRoomViewModel* room);

    EnergyPrompts* energy() const { return m_energy; }

private:
    EnergyPrompts* m_energy;
};

}
}
