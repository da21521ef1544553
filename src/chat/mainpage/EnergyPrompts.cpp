#include "chat/mainpage/EnergyPrompts.h"

#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/views/EnergyLimitPopupController.h"

namespace lumiaro::chatpage {

EnergyPrompts::EnergyPrompts(QWidget* page, ChatRoomViewModel* room,
                             std::function<void()> refreshBalance)
    : QObject(page)
    , m_popup(new EnergyLimitPopupController(room->commerce(), page))
{
    connect(room, &ChatRoomViewModel::energyLimitPopupRequested, m_popup,
            &EnergyLimitPopupController::onEnergyLimitPopupRequested, Qt::UniqueConnection);
    connect(room, &ChatRoomViewModel::energyBalanceRefreshRequested, this,
            std::move(refreshBalance));
}

}
