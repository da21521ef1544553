#pragma once

#include <QObject>

#include <functional>

class EnergyLimitPopupController;
class QWidget;

namespace lumiaro {

class ChatRoomViewModel;

namespace chatpage {

/// The page's answer to the room running out of energy: the energy-limit prompt over the page
/// when the room asks for it, and a fresh balance when the room says it changed.
class EnergyPrompts : public QObject {
    Q_OBJECT

public:
    /// `page` is the page the prompt covers, and owns this. `refreshBalance` asks the server for
    /// the user's energy and privileges again.
    EnergyPrompts(QWidget* page, ChatRoomViewModel* room, std::function<void()> refreshBalance);

    EnergyLimitPopupController* popup() const { return m_popup; }

private:
    EnergyLimitPopupController* m_popup;
};

}
}
